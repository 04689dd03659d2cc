# Makes the Debian package of this build into OUT, emptied first so that it holds only this
# package: cmake -DCPACK=… -DCONFIG=…/CPackConfig.cmake -DOUT=… -P make_package.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -G DEB -B ${OUT} COMMAND_ERROR_IS_FATAL ANY)
