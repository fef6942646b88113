# GUI tests of src/gui/tools
