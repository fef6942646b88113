# Units of kro-cli: its arguments, output and files; the commands on history files (info, dump,
# gen, export, stats, merge); headless acquisition (record) and the history download (download).
# main.cpp is the executable's own; the rest is the library kro_cli that its tests link.
list(APPEND KRO_CLI_SOURCES
  cliArgs.cpp
  cliCommands.cpp
  cliFile.cpp
  cliFormat.cpp
  cliOutput.cpp
  cliRange.cpp
  cliLink.cpp
  cmdGen.cpp
  cmdInfo.cpp
  cmdDump.cpp
  cmdExport.cpp
  cmdStats.cpp
  cmdMerge.cpp
  cmdRecord.cpp
  cmdDownload.cpp)
