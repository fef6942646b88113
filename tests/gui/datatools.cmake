# GUI tests of the data tools' dialogs
