# Units of kro-cli
