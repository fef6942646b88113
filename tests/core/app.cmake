# Tests of src/core/app
