Module['dynCall_vp'] = function (ptr, arg) { return Module['dynCall_vi'](ptr, arg); };
