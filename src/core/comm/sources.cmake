# Units of src/core/comm
list(APPEND KRO_CORE_SOURCES
  comm/uMsgQueue.cpp
  comm/uMainThread.cpp
  comm/uKroProtocol.cpp
  comm/uModbusDevice.cpp
  comm/uLinkFrame.cpp
  comm/uMbLinker.cpp
  comm/uKroDevice.cpp
  comm/uKroHistory.cpp)
