# The trend view's units (paths relative to src/gui)
