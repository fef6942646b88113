# Tests of src/core/devtree
