# Units of src/core/comm
