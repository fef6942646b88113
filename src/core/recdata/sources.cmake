# Units of src/core/recdata
