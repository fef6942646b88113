# Units of the station executable (paths relative to src/station)
