# Units of src/core/app
