# Tests of src/core/recdata
