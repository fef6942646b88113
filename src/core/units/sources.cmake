# Units of src/core/units, with the serial line and the TCP client of the link layer (standalone
# Asio)
list(APPEND KRO_CORE_SOURCES
  units/uDateTime.cpp
  units/uUtf.cpp
  units/uFileLock.cpp
  units/uAsyncFile.cpp
  units/uIniFile.cpp
  units/jsonWriter.cpp
  units/uZipWriter.cpp
  units/uSerialPort.cpp
  units/uTcpClient.cpp)
