# Units of kro-sim
