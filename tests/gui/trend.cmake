# GUI tests of the trend view
