// What the add-on's editor classes know about the Arduino release they were built for.
package vantorix.addon;

public final class ZorbelRelease {
    // Arduino 0022 keeps a vendor's boards, cores and programmers in hardware/<vendor>/.
    public static final String ARDUINO_RELEASE = "0022";
    public static final String BOARD_LIST = "hardware/zorbel/boards.txt";
    public static final String SKETCH_EXTENSION = ".pde";

    private ZorbelRelease() {
    }

    public static void main(String[] args) {
        System.out.println("Vantorix add-on classes for Arduino " + ARDUINO_RELEASE);
        System.out.println("board list: " + BOARD_LIST);
        System.out.println("sketch files: *" + SKETCH_EXTENSION);
    }
}
