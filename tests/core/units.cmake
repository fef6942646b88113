# Tests of src/core/units
