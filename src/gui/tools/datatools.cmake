# The data tools' dialogs (paths relative to src/gui)
