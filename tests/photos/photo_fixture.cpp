// The JPEG builders of the imaging tests, shared with the photo tests.
#include "tests/imaging/jpeg_fixture.cpp"
