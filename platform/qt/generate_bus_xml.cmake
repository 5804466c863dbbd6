# The published description of org.domira.Domira, from the adaptor in bus_service.h.
# qdbuscpp2xml knows only Qt's own types: it leaves out the methods that return a structure and
# says so. Those are described here, beside the name of their C++ type, and any other method it
# leaves out fails the build.
#   cmake -DTOOL=qdbuscpp2xml -DHEADER=bus_service.h -DOUT=org.domira.Domira.xml -P this
set(structure_methods [=[
    <method name="Modules">
      <arg type="a(ssssi)" direction="out"/>
      <annotation name="org.qtproject.QtDBus.QtTypeName.Out0" value="domira::BusModuleList"/>
    </method>
    <method name="ModuleSources">
      <arg type="a{ss}" direction="out"/>
      <annotation name="org.qtproject.QtDBus.QtTypeName.Out0" value="domira::BusSourceMap"/>
    </method>
    <method name="Schedule">
      <arg type="a(ssssbb)" direction="out"/>
      <annotation name="org.qtproject.QtDBus.QtTypeName.Out0" value="domira::BusScheduleList"/>
    </method>
]=])
set(expected_complaint [=[Unregistered return type: domira::BusModuleList
Unregistered return type: domira::BusSourceMap
Unregistered return type: domira::BusScheduleList]=])

execute_process(COMMAND ${TOOL} -M -S -P ${HEADER}
  OUTPUT_VARIABLE xml ERROR_VARIABLE complaint RESULT_VARIABLE status)
string(STRIP "${complaint}" complaint)
if(NOT status EQUAL 0 OR NOT complaint STREQUAL expected_complaint)
  message(FATAL_ERROR "qdbuscpp2xml on ${HEADER}: status ${status}: ${complaint}")
endif()
string(FIND "${xml}" "  </interface>" at)
if(at EQUAL -1)
  message(FATAL_ERROR "qdbuscpp2xml on ${HEADER} gave no interface")
endif()
string(REPLACE "  </interface>" "${structure_methods}  </interface>" xml "${xml}")
file(WRITE ${OUT} "${xml}")
