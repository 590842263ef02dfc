#pragma once
// Tests only: which of the allocations to come a hook refuses, as a renderer
// with no memory left for them would. Main thread only, like the
// allocations it counts.
#include <algorithm>

namespace kit::gl {

class RefusalsForTesting {
public:
    // The `nth` allocation from now on (1: the next one) and the `count` - 1
    // after it are refused; 0: none is.
    void set(int nth, int count) {
        untilRefusal_ = nth > 0 ? nth : 0;
        refusalsLeft_ = nth > 0 ? std::max(count, 1) : 0;
    }
    // Counts one allocation: true when it is to be refused.
    bool refuseNext() {
        if (untilRefusal_ == 0 || --untilRefusal_ > 0) return false;
        if (--refusalsLeft_ > 0) untilRefusal_ = 1;
        return true;
    }

private:
    int untilRefusal_ = 0;
    int refusalsLeft_ = 0;
};

}  // namespace kit::gl
