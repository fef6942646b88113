# Units of kro-cli
list(APPEND KRO_CLI_SOURCES
  main.cpp
  cliArgs.cpp
  cliCommands.cpp
  cliFile.cpp
  cliFormat.cpp
  cliOutput.cpp
  cmdGen.cpp
  cmdInfo.cpp
  cmdDump.cpp)
# Data tools: export, statistics and merge of history files
list(APPEND KRO_CLI_SOURCES cliRange.cpp cmdExport.cpp cmdStats.cpp cmdMerge.cpp)
# Headless acquisition: one recorder, or every device of a tree
list(APPEND KRO_CLI_SOURCES cliLink.cpp cmdRecord.cpp)
# The history download of a recorder
list(APPEND KRO_CLI_SOURCES cmdDownload.cpp)
