// Lists the Zorbel boards of an Arduino folder's board list, one "id<TAB>name" line each:
//     java -cp lib/pde.jar vantorix.addon.ZorbelBoards [arduino folder]
package vantorix.addon;

import java.io.BufferedReader;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.util.ArrayList;
import java.util.List;

public final class ZorbelBoards {
    // One board of the list: its key prefix and the name the editor's Tools menu shows.
    public static final class Board {
        public final String id;
        public final String name;

        Board(String id, String name) {
            this.id = id;
            this.name = name;
        }
    }

    private ZorbelBoards() {
    }

    // The add-on's boards are the "<id>.name=" lines whose id begins with "zorbel", in file order.
    public static List<Board> read(File arduinoFolder) throws IOException {
        List<Board> boards = new ArrayList<Board>();
        File list = new File(arduinoFolder, ZorbelRelease.BOARD_LIST);
        BufferedReader reader = new BufferedReader(new InputStreamReader(new FileInputStream(list), "UTF-8"));
        try {
            String line;
            while ((line = reader.readLine()) != null) {
                int equals = line.indexOf('=');
                if (!line.startsWith("zorbel") || equals < 0)
                    continue;
                String key = line.substring(0, equals);
                if (key.endsWith(".name") && key.indexOf('.') == key.length() - 5)
                    boards.add(new Board(key.substring(0, key.length() - 5), line.substring(equals + 1).trim()));
            }
        } finally {
            reader.close();
        }
        return boards;
    }

    public static void main(String[] args) {
        File folder = new File(args.length > 0 ? args[0] : ".");
        try {
            List<Board> boards = read(folder);
            if (boards.isEmpty()) {
                System.err.println("no Zorbel boards in " + new File(folder, ZorbelRelease.BOARD_LIST));
                System.exit(1);
            }
            for (Board board : boards)
                System.out.println(board.id + "\t" + board.name);
        } catch (IOException e) {
            System.err.println("cannot read the board list: " + e.getMessage());
            System.exit(1);
        }
    }
}
