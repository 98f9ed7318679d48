/*
 * Process entry point; the exit status is 0 if `run_application` returns.
 */
#include "shell/startup.hpp"

int main() { qv::shell::run_application(); }
