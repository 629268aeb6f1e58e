// The shop's background remover: GrabCut on a reduced copy of the photo,
// seeded with a centred rectangle and refined, its mask scaled back to the
// photo, smoothed and written as the alpha of a PNG. No model, nothing
// fetched: the colour models are fitted to the photo itself.
#pragma once
#include <functional>
#include <string>

#include <opencv2/core.hpp>

namespace rmbg {

// The longest side of the copy GrabCut works on, from the size argument.
int WorkSide(int size);

// The subject of a BGR photo kept, the background made transparent: BGRA of
// the photo's size. Throws cv::Exception on OpenCV failures.
cv::Mat CutOutSubject(const cv::Mat& bgr, int workSide);

// Reads the JPEG in (stored orientation), cuts it out and writes out as PNG
// with alpha. stage is told "model" before the cut, "load"
// once the cut-out is made and "save" before the file is written.
// False with error when reading, cutting or writing fails (no out is left).
// A JPEG file as BGR (false when it is none).
bool ReadJpegFile(const std::string& file, cv::Mat& bgr);
bool RemoveBackgroundFile(const std::string& in, const std::string& out, int size,
                          const std::function<void(const char*)>& stage, std::string& error);

}  // namespace rmbg
