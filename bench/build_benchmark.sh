# Sourced by the comparison scripts: `build_benchmark NAME [TARGET...]` configures a Release
# build in $BUILD when bench/NAME is missing there and builds NAME with the other targets.
build_benchmark() {
    local name=$1
    if [ ! -x "$BUILD/bench/$name" ]; then
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
        cmake --build "$BUILD" --target "$@" --parallel 3 > /dev/null
    fi
}
