# Units of src/core/devtree
list(APPEND KRO_CORE_SOURCES devtree/uDevTree.cpp devtree/DevTreeText.cpp)
