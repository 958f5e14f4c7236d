#pragma once
// A large JPEG background costs about as much to decode as the window system takes
// to start, so the program entry begins decoding it at once, beside the start-up.
// The flow takes the early result only for the same path; errors come out of it
// unchanged. Where no thread can be started, the flow decodes the picture itself.

#include <QImage>

#include <functional>
#include <future>
#include <string>

// Runs a decoding job on a thread of its own; may throw std::system_error.
using PictureThreadStarter = std::function<std::future<QImage>(std::function<QImage()>)>;

// Starts decoding a JPEG path (other kinds are left to the flow). The starter
// defaults to std::async.
void StartEarlyPicture(const std::string& path, const PictureThreadStarter& start = {});

// The picture at path, at the main window's size: the early result when it was
// started for this path, else decoded now. Throws pictures::PictureError.
QImage LoadBackground(const std::string& path);

// Waits for a decoding still running (at program end) and forgets it.
void FinishEarlyPicture();
