# Tests of src/core/comm
