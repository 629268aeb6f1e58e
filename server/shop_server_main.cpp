#include <cstdio>

int main() {
  std::puts("brevano-shop-server: not built yet");
  return 0;
}
