// The shell's widgets arrive here.
