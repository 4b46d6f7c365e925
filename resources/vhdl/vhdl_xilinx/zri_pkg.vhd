--------------------------------------------------------------------------------
-- zri_pkg: types, constants and helpers shared by every file of the debug
-- core, independent of the project's configuration (zri_cfg_pkg).
--
-- The core's link protocol (see zri_link and zri_rx_msg_decoder):
--   * Both directions carry 32-bit words. A link word of g_TXDATA_BITS on
--     each upstream lane holds g_TXDATA_BITS / 32 words per lane, lane 0's
--     first, the lowest bits first.
--   * The sources of the core (capture units, the core's status) each send a
--     stream of words, whose first word is the stream header:
--       (31 downto 28) stream type, (27 downto 24) capture unit (x"F": the
--       core), (23 downto 20) data group, (19 downto 16) flags (bit 16: a
--       trigger time word follows the header, bit 17: a lost-trigger count
--       ends the stream), (15 downto 0) count: of a sample stream the
--       samples (each words32(sample width) words, lowest first; 0 means
--       65536), of a status stream its words after the header.
--   * The link cuts streams into segments of at most c_SEGMENT_WORDS words,
--     each sent as whole link words without a gap: a segment header
--       (31 downto 28) x"2", (27 downto 24) source, bit 23 first segment of
--       the stream, bit 22 last segment, (15 downto 0) words,
--     the words scrambled (zri_scrambler, restarted at each segment), the
--     CRC-32 of the unscrambled words, then zero words to the end of the
--     link word.
--   * Between segments the link sends link words of idle words, and every
--     c_SYNC_INTERVAL link words one of sync words, on which the receiver
--     aligns.
--   * Downstream command word (register write), at most one per link word:
--       (31 downto 28) x"8", (27 downto 24) capture unit (x"F" the core),
--       (23 downto 16) register address, (15 downto 0) value.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

package zri_pkg is

   constant c_MAX_CU          : natural := 16;

   -- Per-unit constants of zri_cfg_pkg: slot 15 first, slot 0 last.
   type t_integer_array is array (natural range <>) of integer;
   subtype t_cu_integers is t_integer_array(15 downto 0);

   -- Groups of one capture unit with their own width (VHDL-2008).
   type t_slv_array is array (natural range <>) of std_logic_vector;

   subtype t_word is std_logic_vector(31 downto 0);
   type t_word_array is array (natural range <>) of t_word;

   -- Link words
   constant c_IDLE_WORD       : t_word := x"BC4A4A4A";
   constant c_SYNC_WORD       : t_word := x"E1C3A5F0";
   constant c_SYNC_INTERVAL   : natural := 1024;
   constant c_SEGMENT_WORDS   : natural := 64;
   constant c_PKT_SEGMENT     : std_logic_vector(3 downto 0) := x"2";

   -- Stream types
   constant c_PKT_SAMPLES     : std_logic_vector(3 downto 0) := x"1";
   constant c_PKT_STATUS      : std_logic_vector(3 downto 0) := x"3";
   constant c_CORE_UNIT       : std_logic_vector(3 downto 0) := x"F";

   -- Downstream commands
   constant c_CMD_WRITE       : std_logic_vector(3 downto 0) := x"8";

   -- Registers of a capture unit
   constant c_REG_CONTROL     : natural := 16#00#;  -- bit 0 arm, bit 1 disarm, bit 2 force trigger
   constant c_REG_PRETRIGGER  : natural := 16#01#;  -- samples kept before the trigger
   constant c_REG_LENGTH      : natural := 16#02#;  -- samples per capture
   constant c_REG_CFG_WORD    : natural := 16#10#;  -- the next 16 configuration bits, lowest first
   constant c_REG_CFG_APPLY   : natural := 16#11#;  -- the loaded configuration takes effect; the next
                                                     -- c_REG_CFG_WORD starts again at bit 0
   -- Registers of the core
   constant c_REG_STATUS_REQ  : natural := 16#01#;  -- sends a status packet

   -- Xilinx synthesis attributes on the core's ports and synchronisers.
   attribute buffer_type       : string;
   attribute clock_buffer_type : string;
   attribute async_reg         : string;
   attribute keep              : string;

   -- Number of address bits for n entries (0 for n <= 1).
   function clog2(n : natural) return natural;
   -- Number of 32-bit words of a value of that many bits (at least 1).
   function words32(bits : integer) return natural;
   -- The larger of a value and 0.
   function positive_part(value : integer) return natural;
   -- The bits of value from position first, count bits wide, as a vector
   -- (zeros beyond the end of value).
   function field(value : std_logic_vector; first : natural; count : natural) return std_logic_vector;

end package zri_pkg;

package body zri_pkg is

   function clog2(n : natural) return natural is
      variable bits : natural := 0;
   begin
      while 2**bits < n loop
         bits := bits + 1;
      end loop;
      return bits;
   end function;

   function words32(bits : integer) return natural is
   begin
      if bits <= 32 then
         return 1;
      end if;
      return (bits + 31) / 32;
   end function;

   function positive_part(value : integer) return natural is
   begin
      if value < 0 then
         return 0;
      end if;
      return value;
   end function;

   function field(value : std_logic_vector; first : natural; count : natural) return std_logic_vector is
      variable result : std_logic_vector(count - 1 downto 0) := (others => '0');
      alias v : std_logic_vector(value'length - 1 downto 0) is value;
   begin
      for i in 0 to count - 1 loop
         if first + i < value'length then
            result(i) := v(first + i);
         end if;
      end loop;
      return result;
   end function;

end package body zri_pkg;
