#pragma once
// raxoeng::TaskCancelledException: thrown (by value) by the aggregation and the peak fit when
// they find the run's cancel flag set; the peak-detection job catches it by reference and
// ends the run without a result. It carries nothing and has no base class on purpose, so
// no handler for PAL::Exception or std::exception swallows it.

namespace raxoeng {

class TaskCancelledException {};

}  // namespace raxoeng
