// The formatting kernels alone, on whole records, against text built one
// record at a time with std::to_string. No streams, so that the fuzzer runs
// hundreds of thousands of inputs where the stream target runs thousands.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "expected.hpp"
#include "format.hpp"
#include "word_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::size_t records = size / palramp::record_size;
    const std::string whole(reinterpret_cast<const char*>(bytes), records * palramp::record_size);
    const std::string expected = expected_text(whole);
    // Exactly the room the text needs plus the stated overhang, so that
    // AddressSanitizer catches any store past it.
    std::vector<char> text(expected.size() + palramp::text_overhang);
    for (const palramp::kernel& k : palramp::kernels()) {
        if (!k.supported()) {
            continue;
        }
        const char* const begin = text.data();
        const char* const end = k.format(bytes, records, text.data());
        if (std::string(begin, end) != expected) {
            std::abort();
        }
    }
    return 0;
}
