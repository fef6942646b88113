# Units of src/core/views
