# Units of src/core/devtree
