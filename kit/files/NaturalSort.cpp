#include "kit/files/NaturalSort.h"

#include <algorithm>
#include <cstddef>

namespace kit {

std::string_view baseNameOf(std::string_view fileName) {
    auto dot = fileName.rfind('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

std::string_view extensionOf(std::string_view fileName) {
    auto dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
}

bool isIntegerName(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    if (digits.size() > 1 && digits.front() == '0') return false;
    // "-0" names no integer of its own.
    if (digits.size() != text.size() && digits == "0") return false;
    return true;
}

namespace {

// Both texts satisfy isIntegerName: sign, then length, then digits.
int compareIntegerNames(std::string_view a, std::string_view b) {
    bool negA = a.front() == '-';
    bool negB = b.front() == '-';
    if (negA != negB) return negA ? -1 : 1;
    std::string_view da = negA ? a.substr(1) : a;
    std::string_view db = negB ? b.substr(1) : b;
    int magnitude = 0;
    if (da.size() != db.size()) {
        magnitude = da.size() < db.size() ? -1 : 1;
    } else {
        int c = da.compare(db);  // same length, digits only: byte order is value order
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return negA ? -magnitude : magnitude;
}

int compareBytes(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool naturalLess(const NaturalEntry& a, const NaturalEntry& b) {
    if (isIntegerName(a.baseName) && isIntegerName(b.baseName))
        return compareIntegerNames(a.baseName, b.baseName) < 0;
    return compareBytes(a.path, b.path) < 0;
}

void naturalSort(std::vector<NaturalEntry>& entries) {
    // Bottom-up merge: every index stays inside its run, so an inconsistent
    // comparator can only give an odd order, never a read out of range.
    const std::size_t n = entries.size();
    if (n < 2) return;
    std::vector<NaturalEntry> buffer(n);
    std::vector<NaturalEntry>* from = &entries;
    std::vector<NaturalEntry>* to = &buffer;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t mid = std::min(lo + width, n);
            std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Take from the right run only when it is strictly less: stable.
                if (naturalLess((*from)[j], (*from)[i]))
                    (*to)[k++] = std::move((*from)[j++]);
                else
                    (*to)[k++] = std::move((*from)[i++]);
            }
            while (i < mid) (*to)[k++] = std::move((*from)[i++]);
            while (j < hi) (*to)[k++] = std::move((*from)[j++]);
        }
        std::swap(from, to);
    }
    if (from != &entries) entries = std::move(*from);
}

}  // namespace kit
