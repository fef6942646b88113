# GUI tests of src/gui/views
