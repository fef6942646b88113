# GUI tests of src/gui/app
