// src/shell/shell.cpp - placeholder until the shell behaviours land.
