// One instantiation per (result register, run of word/Single/Double arguments) up to the longest
// parameter list the host supports: the compiler then places every argument exactly as a call
// written by hand would.
#include "simhost/model/native_call.h"

#include <type_traits>

#include "host/host_types.h"

namespace zrkhost::model {

using namespace zrkhost::text;

namespace {

template <typename R, typename... A>
R Dispatch(uintptr_t function, const NativeArgument* next, size_t left, A... arguments) {
    if constexpr (sizeof...(A) < kMostNativeArguments) {
        if (left > 0) {
            switch (next->kind) {
                case NativeArgument::Kind::kSingle:
                    return Dispatch<R>(function, next + 1, left - 1, arguments..., next->single);
                case NativeArgument::Kind::kDouble:
                    return Dispatch<R>(function, next + 1, left - 1, arguments..., next->value);
                case NativeArgument::Kind::kWord:
                    break;
            }
            return Dispatch<R>(function, next + 1, left - 1, arguments..., next->word);
        }
    }
    return reinterpret_cast<R (*)(A...)>(function)(arguments...);
}

template <typename R>
R Call(uintptr_t function, const std::vector<NativeArgument>& arguments) {
    return Dispatch<R>(function, arguments.data(), arguments.size());
}

// A result narrower than 64 bits is in the low bits of the result register, the others undefined
// (x64 and AArch64 alike): only those bits are read, and extended as the type is signed.
template <typename T>
uint64_t Low(uint64_t word) {
    return static_cast<uint64_t>(
        static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(static_cast<T>(word)));
}

struct NarrowResult {
    NativeType type;
    uint64_t (*read)(uint64_t);
};
constexpr NarrowResult kNarrowResults[] = {
    {NativeType::kBoolean, &Low<uint8_t>}, {NativeType::kUInt8, &Low<uint8_t>},
    {NativeType::kInt8, &Low<int8_t>},     {NativeType::kInt16, &Low<int16_t>},
    {NativeType::kUInt16, &Low<uint16_t>}, {NativeType::kInt32, &Low<int32_t>},
    {NativeType::kUInt32, &Low<uint32_t>}, {NativeType::kColor, &Low<uint32_t>},
};

}  // namespace

NativeResult CallNative(uintptr_t function, const std::vector<NativeArgument>& arguments, NativeType result) {
    NativeResult out;
    switch (result) {
        case NativeType::kNone:
            Call<void>(function, arguments);
            break;
        case NativeType::kSingle:
            out.value = Call<float>(function, arguments);
            break;
        case NativeType::kDouble:
            out.value = Call<double>(function, arguments);
            break;
        default:
            out.word = Call<uint64_t>(function, arguments);
            for (const NarrowResult& row : kNarrowResults) {
                if (row.type == result) out.word = row.read(out.word);
            }
    }
    return out;
}

}  // namespace zrkhost::model
