# Warning set for all our code. CI builds with VXPAD_WERROR=ON.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(VXPAD_WERROR)
  add_compile_options(-Werror)
endif()
