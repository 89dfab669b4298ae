// One instantiation per (result type, run of word/double arguments) up to the longest parameter
// list the host supports: the compiler then places every argument exactly as a call written by
// hand would.
#include "simhost/model/native_call.h"

#include "host/host_types.h"

namespace simhost {
namespace {

template <typename R, typename... A>
R Dispatch(uintptr_t function, const NativeArgument* next, size_t left, A... arguments) {
    if constexpr (sizeof...(A) < kMostNativeArguments) {
        if (left > 0) {
            if (next->real) return Dispatch<R>(function, next + 1, left - 1, arguments..., next->value);
            return Dispatch<R>(function, next + 1, left - 1, arguments..., next->word);
        }
    }
    return reinterpret_cast<R (*)(A...)>(function)(arguments...);
}

template <typename R>
R Call(uintptr_t function, const std::vector<NativeArgument>& arguments) {
    return Dispatch<R>(function, arguments.data(), arguments.size());
}

}  // namespace

NativeResult CallNative(uintptr_t function, const std::vector<NativeArgument>& arguments, ValueType result) {
    NativeResult out;
    switch (result) {
        case ValueType::kNone:
            Call<void>(function, arguments);
            break;
        case ValueType::kBoolean:
            out.word = Call<zrk::HostBoolean>(function, arguments);
            break;
        case ValueType::kInteger:
            out.word = static_cast<uint64_t>(Call<int64_t>(function, arguments));
            break;
        case ValueType::kInt32:
            out.word = static_cast<uint64_t>(static_cast<int64_t>(Call<int32_t>(function, arguments)));
            break;
        case ValueType::kDouble:
            out.value = Call<double>(function, arguments);
            break;
        case ValueType::kSingle:
            out.value = Call<float>(function, arguments);
            break;
        case ValueType::kReference:
            out.word = reinterpret_cast<uintptr_t>(Call<void*>(function, arguments));
            break;
    }
    return out;
}

}  // namespace simhost
