// Whether the tests were built with a sanitizer: g++ names it by a macro, clang by a feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CUBEPACK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUBEPACK_TEST_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define CUBEPACK_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CUBEPACK_TEST_TSAN 1
#endif
#endif

#if defined(CUBEPACK_TEST_ASAN) || defined(CUBEPACK_TEST_TSAN)
#define CUBEPACK_TEST_SANITIZED 1
#endif

// A test that starts no thread gives ThreadSanitizer nothing to see, at several times the
// cost of a plain run: under it such a test is skipped, and every other build runs it.
#ifdef CUBEPACK_TEST_TSAN
#define CUBEPACK_ONE_THREAD_TEST() GTEST_SKIP() << "one thread: nothing for ThreadSanitizer to see"
#else
#define CUBEPACK_ONE_THREAD_TEST() static_cast<void>(0)
#endif
