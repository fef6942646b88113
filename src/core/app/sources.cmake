# Units of src/core/app
list(APPEND KRO_CORE_SOURCES
  app/uLanguage.cpp
  app/uAppUtils.cpp)
