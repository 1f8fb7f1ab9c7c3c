<?php

// A new folder under the system's temporary folder, removed with everything in it.

namespace ZelRunner\Tests\Support;

final class TempFolder
{
    public $path;

    public function __construct(string $prefix)
    {
        for ($attempt = 0; $attempt < 100; $attempt++) {
            $path = sys_get_temp_dir() . '/' . $prefix . bin2hex(random_bytes(4));
            if (@mkdir($path, 0700)) {
                $this->path = $path;
                return;
            }
        }
        throw new \RuntimeException('Cannot make a temporary folder ' . $prefix . '...');
    }

    public function __destruct()
    {
        $this->remove();
    }

    // Removes the folder with everything in it (again: nothing).
    public function remove(): void
    {
        if ($this->path !== null && is_dir($this->path)) {
            self::removeTree($this->path);
        }
        $this->path = null;
    }

    private static function removeTree(string $path): void
    {
        foreach (scandir($path) as $name) {
            if ($name === '.' || $name === '..') {
                continue;
            }
            $child = $path . '/' . $name;
            if (is_dir($child) && !is_link($child)) {
                self::removeTree($child);
            } else {
                unlink($child);
            }
        }
        rmdir($path);
    }
}
