# Tests of src/core/views
