--------------------------------------------------------------------------------
-- zri_cdc_word: a stream of 32-bit words from one clock domain to another
-- through a small dual-clock FIFO (Gray-coded pointers, each synchronised
-- into the other domain). A word written while the FIFO is full is dropped
-- and counted in overflow.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;

entity zri_cdc_word is
   generic (
      g_ADDR_BITS : natural := 4
   );
   port (
      wr_clk   : in  std_logic;
      wr_rst   : in  std_logic;
      wr_en    : in  std_logic;
      wr_word  : in  t_word;
      overflow : out std_logic;
      rd_clk   : in  std_logic;
      rd_rst   : in  std_logic;
      rd_en    : in  std_logic;
      rd_word  : out t_word;
      rd_valid : out std_logic
   );
end entity zri_cdc_word;

architecture rtl of zri_cdc_word is
   subtype t_pointer is unsigned(g_ADDR_BITS downto 0);
   type t_memory is array (0 to 2**g_ADDR_BITS - 1) of t_word;
   signal memory : t_memory;
   attribute ram_style : string;
   attribute ram_style of memory : signal is "distributed";

   function to_gray(value : t_pointer) return t_pointer is
   begin
      return value xor shift_right(value, 1);
   end function;

   function from_gray(gray : t_pointer) return t_pointer is
      variable value : t_pointer;
   begin
      value(value'high) := gray(gray'high);
      for i in value'high - 1 downto 0 loop
         value(i) := value(i + 1) xor gray(i);
      end loop;
      return value;
   end function;

   signal wr_ptr      : t_pointer := (others => '0');
   signal wr_gray     : t_pointer := (others => '0');
   signal rd_ptr      : t_pointer := (others => '0');
   signal rd_gray     : t_pointer := (others => '0');
   signal rd_gray_w1  : t_pointer := (others => '0');
   signal rd_gray_w2  : t_pointer := (others => '0');
   signal wr_gray_r1  : t_pointer := (others => '0');
   signal wr_gray_r2  : t_pointer := (others => '0');
   signal overflow_i  : std_logic := '0';
   attribute async_reg of rd_gray_w1, rd_gray_w2, wr_gray_r1, wr_gray_r2 : signal is "true";
begin

   p_write : process (wr_clk)
      variable full : boolean;
   begin
      if rising_edge(wr_clk) then
         rd_gray_w1 <= rd_gray;
         rd_gray_w2 <= rd_gray_w1;
         if wr_rst = '1' then
            wr_ptr     <= (others => '0');
            wr_gray    <= (others => '0');
            overflow_i <= '0';
         elsif wr_en = '1' then
            full := wr_ptr - from_gray(rd_gray_w2) = 2**g_ADDR_BITS;
            if full then
               overflow_i <= '1';
            else
               memory(to_integer(wr_ptr(g_ADDR_BITS - 1 downto 0))) <= wr_word;
               wr_ptr  <= wr_ptr + 1;
               wr_gray <= to_gray(wr_ptr + 1);
            end if;
         end if;
      end if;
   end process;

   overflow <= overflow_i;

   p_read : process (rd_clk)
   begin
      if rising_edge(rd_clk) then
         wr_gray_r1 <= wr_gray;
         wr_gray_r2 <= wr_gray_r1;
         if rd_rst = '1' then
            rd_ptr  <= (others => '0');
            rd_gray <= (others => '0');
         elsif rd_en = '1' and rd_gray /= wr_gray_r2 then
            rd_ptr  <= rd_ptr + 1;
            rd_gray <= to_gray(rd_ptr + 1);
         end if;
      end if;
   end process;

   -- The word at the read pointer, valid while the FIFO holds one.
   rd_word  <= memory(to_integer(rd_ptr(g_ADDR_BITS - 1 downto 0)));
   rd_valid <= '1' when rd_gray /= wr_gray_r2 else '0';

end architecture rtl;
