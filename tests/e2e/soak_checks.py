"""What the soak judges a long run by, apart from the display: the trend of resident memory
and the frames' stalls."""


def slope(points):
    """The least-squares slope of `points` ((x, y) pairs); 0 for fewer than two distinct x."""
    n = len(points)
    if n < 2:
        return 0.0
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    sxx = sum((x - mean_x) ** 2 for x, _ in points)
    if sxx == 0:
        return 0.0
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / sxx


def stalls(times, longer_than):
    """(start, length) of every gap between consecutive frame times `times` (seconds, in order)
    longer than `longer_than` seconds."""
    return [(a, b - a) for a, b in zip(times, times[1:]) if b - a > longer_than]
