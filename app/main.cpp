// Process entry: reads the command line and hands over to a tool mode or the windowed application.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  std::printf("Usage: %s [project.tavlen]\n", argv[0]);
  return 0;
}
