# GUI tests of src/gui/app
kro_gui_test(test_mainwindow app/test_mainwindow.cpp)
kro_gui_test(test_mainwindow_files app/test_mainwindow_files.cpp)
kro_gui_test(test_sysevent app/test_sysevent.cpp)
kro_gui_test(test_exceptionhook app/test_exceptionhook.cpp)
kro_gui_test(test_windowhooks app/test_windowhooks.cpp)
kro_gui_test(test_singleinstance app/test_singleinstance.cpp)
kro_gui_test(test_help app/test_help.cpp)
kro_gui_test(test_qtlanguage app/test_qtlanguage.cpp)
if(TARGET kro)
  # Starts the built station itself.
  add_dependencies(test_singleinstance kro)
endif()
